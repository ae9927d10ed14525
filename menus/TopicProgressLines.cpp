/*
 * Loads the record once and looks up each topic by key: a hit shows its line and shrinks the
 * name's box, a miss hides the line.
 */
#include "menus/TopicProgressLines.h"

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "menus/TopicProgress.h"

namespace tallyra {

void TopicProgressLines::Start() {
    const TopicProgress progress = TopicProgress::Load(GetApp());
    for (const Topic& topic : Topics) {
        const TopicProgress::Topic* kept = progress.Find(topic.key);
        if (topic.line != nullptr) {
            topic.line->GetObject().SetActive(kept != nullptr);
            if (kept != nullptr) {
                topic.line->text = TopicProgress::Line(*kept);
            }
        }
        if (kept != nullptr && topic.label != nullptr) {
            // With a centred pivot, 44 less height and a 22 rise keep the top edge in place. The
            // shift adds up, so it must run only once.
            topic.label->sizeDelta.y -= LineHeight;
            topic.label->anchoredPosition.y += LineHeight / 2;
        }
    }
}

}  // namespace tallyra
