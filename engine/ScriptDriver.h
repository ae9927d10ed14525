#pragma once

#include <istream>
#include <ostream>
#include <string_view>

#include "engine/ScriptedPlayer.h"

namespace engine {

class App;

// Runs player actions from a script, one command a line ('#' starts a comment):
//
//   load SCENE                  until-scene SCENE [SECONDS]     scene
//   click OBJECT                type OBJECT TEXT               key KEY        slide OBJECT VALUE
//   wait SECONDS                frames N                       screenshot PATH
//   print OBJECT  -> "OBJECT: text"          shown OBJECT        -> "OBJECT: shown" / "OBJECT: hidden"
//   tint OBJECT   -> "OBJECT: R G B A"       interactable OBJECT -> "OBJECT: yes" / "OBJECT: no"
//   set text|int|float KEY VALUE             get text|int|float KEY -> "KEY: value" / "KEY: (absent)"
//
// KEY is a key's name ("Return", "A", "Tab"), or keys held around it and the key joined by '+' ("Ctrl+A",
// "Shift+Tab"). `type` and `set text` take the rest of the line as the text; `get` reads "(absent)" for a key
// that holds no value of that kind. A '#' at the start of a word starts a comment.
//
// Output goes to `out`, flushed after every command, so another program can drive a game through pipes.
// The first error (an unknown command or element, a bad argument, a control a player could not use) is
// written to `err` as "line N: message" and ends the run.
class ScriptDriver {
public:
    ScriptDriver(App& app, std::ostream& out, std::ostream& err);

    // Runs until the end of the input, an error, or the game quitting. Returns the exit code: 0, or 1 after
    // an error.
    int Run(std::istream& in);
    // One line; throws PlayerError for a bad command.
    void RunLine(std::string_view line);

private:
    App& app_;
    ScriptedPlayer player_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace engine
