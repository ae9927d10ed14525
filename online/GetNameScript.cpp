/*
 * Stores the entered name in the shared state, or an empty one when no entry field is wired.
 */
#include "online/GetNameScript.h"

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/ui/InputField.h"

namespace tallyra {

void GetNameScript::ClickConnect() {
    GetApp().Statics<Shared>().Username = name == nullptr ? std::string() : name->GetText();
    if (NamePanel != nullptr) {
        NamePanel->SetActive(false);
    }
}

}  // namespace tallyra
