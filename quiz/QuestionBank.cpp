/*
 * Maps a category key to its question statements in two steps: the table here gives the key's set
 * file, and the embedded sets are then searched for that file name. Both searches are linear and
 * compare exactly. The results are views into the table and the embedded data, so no statement
 * text is copied; only FileNameFor builds a new string.
 */
#include "quiz/QuestionBank.h"

#include <algorithm>
#include <cctype>

#include "quiz/QuestionBankData.h"

namespace tallyra {

namespace {

// The file is stored, not computed, because "QuickStart" plays another key's set; for the other
// entries it equals FileNameFor(key). The lookups below do not read the question count, so it has
// to be kept in step with the set by hand.
constexpr BankCategory kCategories[] = {
    {"Crust,Mantle and Core", "crust-mantle-and-core", 22},
    {"Geological Atmosphere", "geological-atmosphere", 22},
    {"Wind", "wind", 12},
    {"Rocks Basic Terms", "rocks-basic-terms", 14},
    {"Folds parts and Classifications", "folds-parts-and-classifications", 40},
    {"Classification of Folds and Miscellaneous Types", "classification-of-folds-and-miscellaneous-types",
     29},
    {"Fault Terminology", "fault-terminology", 29},
    {"Effects and Recognition of Faulting", "effects-and-recognition-of-faulting", 31},
    {"Geological Joints Classification and Terminology", "geological-joints-classification-and-terminology",
     41},
    {"Physical Properties", "physical-properties", 44},
    {"Formation and Descriptive Study of Minerals", "formation-and-descriptive-study-of-minerals", 47},
    {"Igneous Rocks", "igneous-rocks", 49},
    {"Sedimentary Rocks and Rocks Formations", "sedimentary-rocks-and-rocks-formations", 49},
    {"Metamorphism and Metamorphic Rocks", "metamorphism-and-metamorphic-rocks", 44},
    {"Ore Deposits and Ground Water", "ore-deposits-and-ground-water", 19},
    {"Rock Aquifers and Earthquakes", "rock-aquifers-and-earthquakes", 18},
    {"Mass Movements, Dams and Geological Characteristics",
     "mass-movements-dams-and-geological-characteristics", 22},
    {"Geological, Silting and Tunnels", "geological-silting-and-tunnels", 48},
    {"Mountains, Valleys and Lakes", "mountains-valleys-and-lakes", 29},
    {"Works of Streams, Rivers and Sea", "works-of-streams-rivers-and-sea", 13},
    {"Biology", "biology", 41},
    {"Biotechnology", "biotechnology", 31},
    {"Botany", "botany", 29},
    {"Chemistry", "chemistry", 103},
    {"ComputerScience", "computerscience", 49},
    {"SpaceAndUniverse", "spaceanduniverse", 41},
    {"GeneralKnowledge", "generalknowledge", 31},
    {"GeneralScience", "generalscience", 34},
    {"Geeology", "geeology", 190},
    {"LogicAndIQ", "logicandiq", 81},
    {"Mathematics", "mathematics", 42},
    {"Physics", "physics", 53},
    {"Zoology", "zoology", 33},
    {"UnitedStates", "unitedstates", 79},
    {"Australia", "australia", 35},
    {"China", "china", 30},
    {"England", "england", 79},
    {"Germany", "germany", 28},
    {"Greece", "greece", 38},
    {"Velorian", "velorian", 33},
    {"QuickStart", "velorian", 33},
    {"Halloween", "halloween", 35},
    {"India", "india", 45},
    {"IslamicHistory", "islamichistory", 83},
    {"IslamicKnowledge", "islamicknowledge", 70},
    {"Japanese", "japanese", 36},
    {"Spain", "spain", 40},
    {"WorldWar1", "worldwar1", 39},
    {"WorldWar2", "worldwar2", 45},
};

// A file name with no embedded set gives an empty span, which StatementsFor returns just as it
// does for an unknown key.
std::span<const std::string_view> EmbeddedSet(std::string_view file) {
    for (const auto& set : BankSets()) {
        if (set.file == file) {
            return set.statements;
        }
    }
    return {};
}

}  // namespace

std::span<const BankCategory> QuestionBank::Categories() {
    return kCategories;
}

std::vector<std::string_view> QuestionBank::StatementsFor(std::string_view key) {
    std::vector<std::string_view> statements;
    // Each category has its own comparison, with no early exit; keys are distinct, so at most one matches.
    for (const auto& category : kCategories) {
        if (category.key == key) {
            auto set = EmbeddedSet(category.file);
            statements.assign(set.begin(), set.end());
        }
    }
    return statements;
}

// Consults only the table, so a name returned here does not prove that the set is embedded.
std::string_view QuestionBank::SetFor(std::string_view key) {
    for (const auto& category : kCategories) {
        if (category.key == key) {
            return category.file;
        }
    }
    return {};
}

// A separator is only remembered, and its dash is written just before the next kept character. In
// "Mass Movements, Dams" the comma and the blank thus give one dash, "mass-movements-dams", and
// separators at either end give none.
std::string QuestionBank::FileNameFor(std::string_view key) {
    std::string name;
    bool pendingDash = false;
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned value keeps isalnum defined for bytes above 127, and the limit of 128 makes
        // such bytes separators even in a locale that counts them as letters.
        if (std::isalnum(u) && u < 128) {
            if (pendingDash && !name.empty()) {
                name += '-';
            }
            pendingDash = false;
            name += static_cast<char>(std::tolower(u));
        } else {
            pendingDash = true;
        }
    }
    return name;
}

}  // namespace tallyra
