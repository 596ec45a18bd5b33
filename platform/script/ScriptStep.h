// One parsed line of an automation script: what to do and its arguments. The line
// number and text are kept for the failure message.
#pragma once

#include <string>

enum class ScriptCommand { Press, Type, Choose, Key, Wait, WaitUntilLog, WaitUntilFile, Screenshot, Quit };

struct ScriptStep {
    ScriptCommand command = ScriptCommand::Wait;
    int lineNumber = 0;
    std::string line;
    std::string name;   // press, type, choose, key: the object or input name
    std::string text;   // type: the text; choose: the option; log: the pattern; file: the path
    double seconds = 0; // wait: the time; wait-until-*: the timeout
};
