// The computer opponents: they are not objects of their own but a few fields per opponent, and every frame
// an opponent answers when the countdown reaches its drawn answer time.
#include "engine/App.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/UiSetters.h"
#include "quiz/MultiPlayerGameController.h"

namespace tallyra {

namespace {

// Once its mode uses it, an opponent goes straight for the correct option this many tenths of the time,
// and answers the first question when the countdown shows kFirstAnswerTime.
constexpr int kCorrectTenths = 4;
// The draw is Range(1, kTenths + 1), whose upper bound is exclusive, so it yields 1 to 10 and
// kCorrectTenths = 4 matches the values 1 to 4.
constexpr int kTenths = 10;
constexpr int kFirstAnswerTime = 25;
// Every later question it answers at a countdown value drawn from AnswerTimer - kEarliestBeforeEnd to
// AnswerTimer - kLatestBeforeEnd inclusive (a value below 1 is never reached before the time-out).
constexpr int kEarliestBeforeEnd = 28;
// With AnswerTimer at 30 the draw is Range(2, 27), so the opponent answers at a countdown value
// from 2 to 26. With 20 it is Range(-8, 17), and a drawn value from -8 to 0 means no answer to
// that question.
constexpr int kLatestBeforeEnd = 4;
constexpr int kOptions = 4;

}  // namespace

// One opponent's fields, by reference: what an answer scores, and how the opponent is named and answers.
struct MultiPlayerGameController::Opponent : Answerer {
    // In tenths, from 0 (only the blind pick among the options) to kTenths (the correct option
    // each time). This and the next three fields are references, so writing to an Opponent changes
    // the controller or the results, and a copy still refers to the same fields.
    int& correctProbability;
    // The countdown value at which the opponent answers, compared for equality with LoadingTime.
    int& answerTimer;
    std::string& name;
    std::shared_ptr<engine::Sprite>& sprite;
    // This and nameText may be null; NameOpponent then skips the tag but still stores the name.
    engine::Object* nameContainer;
    engine::Text* nameText;
};

// Gathers one opponent's scattered fields into a temporary view, so the other methods need no
// branch per opponent. Only "bot2" and "bot3" are compared; any other text ends up at Bot4, so a
// new opponent needs its own branch ahead of the final return.
MultiPlayerGameController::Opponent MultiPlayerGameController::OpponentFor(const std::string& bot) {
    Shared& r = Results();
    if (bot == "bot2") {
        return {
            {"Bot2", r.CorrectAnswersCounterBot2, r.WrongAnswersCounterBot2, r.Bot2Score, Bot2Image, false},
            bot2CorrectProbability,
            bot2AnswerTimer,
            r.Bot2Name,
            r.Bot2Sprite,
            Bot2NameContaniner,
            Bot2NameText};
    }
    if (bot == "bot3") {
        return {
            {"Bot3", r.CorrectAnswersCounterBot3, r.WrongAnswersCounterBot3, r.Bot3Score, Bot3Image, false},
            bot3CorrectProbability,
            bot3AnswerTimer,
            r.Bot3Name,
            r.Bot3Sprite,
            Bot3NameContaniner,
            Bot3NameText};
    }
    return {{"Bot4", r.CorrectAnswersCounterBot4, r.WrongAnswersCounterBot4, r.Bot4Score, Bot4Image, false},
            bot4CorrectProbability,
            bot4AnswerTimer,
            r.Bot4Name,
            r.Bot4Sprite,
            Bot4NameContaniner,
            Bot4NameText};
}

// Draws a name, and a picture to go with it, and stores both in the results as well as on the
// canvas. One index p decides both the name and the pool the picture comes from. With the 163
// names of DefaultNames, Range(1, 162) gives an index from 1 to 161.
void MultiPlayerGameController::NameOpponent(int number) {
    Opponent opponent = OpponentFor("bot" + std::to_string(number));
    engine::Random& random = GetApp().GetRandom();
    const int count = static_cast<int>(randomNames.size());
    // With two names Range(1, 1) would have nothing to draw from; three is the least that leaves
    // one, index 1. The opponent then keeps its former name and picture.
    if (count < 3) {
        return;
    }
    // The first and the last names are never drawn.
    const int p = random.Range(1, count - 1);
    opponent.name = randomNames[static_cast<size_t>(p)];
    if (opponent.nameContainer != nullptr) {
        opponent.nameContainer->SetActive(true);
    }
    if (opponent.nameText != nullptr) {
        opponent.nameText->text = opponent.name;
    }
    // The last picture of each pool is never drawn.
    const auto& pool = p <= (count - 1) / 2 ? MaleImages : FemaleImages;
    // A pool of one picture would make the range empty, Range(0, 0). Without a draw both the image
    // and the stored sprite stay as they were.
    if (pool.size() >= 2 && opponent.picture != nullptr) {
        opponent.picture->sprite =
            pool[static_cast<size_t>(random.Range(0, static_cast<int>(pool.size()) - 1))];
        opponent.sprite = opponent.picture->sprite;
    }
}

// Sets the opponent up for the first question. DrawOpponentAnswerTimes later replaces the time but
// leaves the probability alone; calling this after a draw would put the time back to 25.
void MultiPlayerGameController::SetOpponentParameters(int number) {
    Opponent opponent = OpponentFor("bot" + std::to_string(number));
    opponent.correctProbability = kCorrectTenths;
    opponent.answerTimer = kFirstAnswerTime;
}

void MultiPlayerGameController::DrawOpponentAnswerTimes() {
    engine::Random& random = GetApp().GetRandom();
    // All three times are drawn whatever the mode, each on its own, so two opponents can get the
    // same one. In Vs1 the times of bot3 and bot4 go unread.
    for (int* timer : {&bot2AnswerTimer, &bot3AnswerTimer, &bot4AnswerTimer}) {
        *timer = random.Range(AnswerTimer - kEarliestBeforeEnd, AnswerTimer - kLatestBeforeEnd + 1);
    }
}

// The order counts when answer times coincide: the lower number hands in its answer first. In a
// mode other than these two nothing happens.
void MultiPlayerGameController::OpponentsAnswer() {
    if (mode_ == Mode::Vs1) {
        OpponentTries(2);
    } else if (mode_ == Mode::Vs4) {
        OpponentTries(2);
        OpponentTries(3);
        OpponentTries(4);
    }
}

void MultiPlayerGameController::OpponentTries(int number) {
    const std::string bot = "bot" + std::to_string(number);
    Opponent opponent = OpponentFor(bot);
    // The test is for equality, so a countdown value that no call sees is a missed answer. The
    // method keeps no mark of having answered: a further call at the same value draws again.
    if (opponent.answerTimer != LoadingTime) {
        return;
    }
    engine::Random& random = GetApp().GetRandom();
    // A draw above correctProbability does not mean a wrong answer, since the blind pick below may
    // still hit the correct option. With one correct option out of four, the chance is 4/10 + 6/10
    // * 1/4 = 55 percent.
    const int r = random.Range(1, kTenths + 1);
    if (r <= opponent.correctProbability) {
        // Every option that carries the correct text is tried; the first one takes the question.
        if (OptionA != nullptr && OptionA->text == CorrectAnswer)
            Click_OptionABot(bot);
        if (OptionB != nullptr && OptionB->text == CorrectAnswer)
            Click_OptionBBot(bot);
        if (OptionC != nullptr && OptionC->text == CorrectAnswer)
            Click_OptionCBot(bot);
        if (OptionD != nullptr && OptionD->text == CorrectAnswer)
            Click_OptionDBot(bot);
        // There is no fallback to the blind pick: if no option carries the correct text, this call
        // answers nothing.
        return;
    }
    // Range(1, 5) yields 1 to 4, so the default case stands for 4, option D.
    switch (random.Range(1, kOptions + 1)) {
        case 1:
            Click_OptionABot(bot);
            break;
        case 2:
            Click_OptionBBot(bot);
            break;
        case 3:
            Click_OptionCBot(bot);
            break;
        default:
            Click_OptionDBot(bot);
            break;
    }
}

// The four Click methods differ only in the option text and the button they pass to Answer. They
// take the opponent's key, not an Opponent, and look the fields up afresh through OpponentFor.
void MultiPlayerGameController::Click_OptionABot(const std::string& bot) {
    Answer(OpponentFor(bot), OptionA, ButtonA);
}
void MultiPlayerGameController::Click_OptionBBot(const std::string& bot) {
    Answer(OpponentFor(bot), OptionB, ButtonB);
}
void MultiPlayerGameController::Click_OptionCBot(const std::string& bot) {
    Answer(OpponentFor(bot), OptionC, ButtonC);
}
void MultiPlayerGameController::Click_OptionDBot(const std::string& bot) {
    Answer(OpponentFor(bot), OptionD, ButtonD);
}

// Positions matter where this list serves as randomNames: NameOpponent picks the picture pool by a
// name's index, not by the name, and skips both ends, here "Adrian" and "Zoe". Adding, removing or
// sorting names therefore changes which pool a name draws from.
std::vector<std::string> MultiPlayerGameController::DefaultNames() {
    return {
        // 77 male names.
        "Adrian",
        "Alan",
        "Alexander",
        "Andrew",
        "Anthony",
        "Austin",
        "Benjamin",
        "Blake",
        "Boris",
        "Brandon",
        "Brian",
        "Cameron",
        "Carl",
        "Charles",
        "Christian",
        "Christopher",
        "Colin",
        "Connor",
        "Dan",
        "David",
        "Dominic",
        "Dylan",
        "Edward",
        "Eric",
        "Evan",
        "Frank",
        "Gavin",
        "Gordon",
        "Harry",
        "Ian",
        "Isaac",
        "Jack",
        "Jacob",
        "Jake",
        "James",
        "Jason",
        "Joe",
        "John",
        "Jonathan",
        "Joseph",
        "Joshua",
        "Julian",
        "Justin",
        "Keith",
        "Kevin",
        "Leonard",
        "Liam",
        "Lucas",
        "Luke",
        "Matt",
        "Max",
        "Michael",
        "Nathan",
        "Neil",
        "Nicholas",
        "Oliver",
        "Owen",
        "Paul",
        "Peter",
        "Phil",
        "Piers",
        "Richard",
        "Robert",
        "Ryan",
        "Sam",
        "Sean",
        "Sebastian",
        "Simon",
        "Stephen",
        "Steven",
        "Stewart",
        "Thomas",
        "Tim",
        "Trevor",
        "Victor",
        "Warren",
        "William",
        // 86 female names.
        "Abigail",
        "Alexandra",
        "Alison",
        "Amanda",
        "Amelia",
        "Amy",
        "Andrea",
        "Angela",
        "Anna",
        "Anne",
        "Audrey",
        "Ava",
        "Bella",
        "Bernadette",
        "Carol",
        "Caroline",
        "Carolyn",
        "Chloe",
        "Claire",
        "Deirdre",
        "Diana",
        "Diane",
        "Donna",
        "Dorothy",
        "Elizabeth",
        "Ella",
        "Emily",
        "Emma",
        "Faith",
        "Felicity",
        "Fiona",
        "Gabrielle",
        "Grace",
        "Hannah",
        "Heather",
        "Irene",
        "Jan",
        "Jane",
        "Jasmine",
        "Jennifer",
        "Jessica",
        "Joan",
        "Joanne",
        "Julia",
        "Karen",
        "Katherine",
        "Kimberly",
        "Kylie",
        "Lauren",
        "Leah",
        "Lillian",
        "Lily",
        "Lisa",
        "Madeleine",
        "Maria",
        "Mary",
        "Megan",
        "Melanie",
        "Michelle",
        "Molly",
        "Natalie",
        "Nicola",
        "Olivia",
        "Penelope",
        "Pippa",
        "Rachel",
        "Rebecca",
        "Rose",
        "Ruth",
        "Sally",
        "Samantha",
        "Sarah",
        "Sonia",
        "Sophie",
        "Stephanie",
        "Sue",
        "Theresa",
        "Tracey",
        "Una",
        "Vanessa",
        "Victoria",
        "Virginia",
        "Wanda",
        "Wendy",
        "Yvonne",
        "Zoe",
    };
}

}  // namespace tallyra
