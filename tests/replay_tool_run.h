// Runs vexlume-replay's command line in the test process and keeps what it
// writes on its two streams.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/replay/replay_tool.h"
#include "gui_app.h"

namespace vex::test {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

inline ToolRun RunTool(std::vector<std::string> args) {
    EnsureGuiApp();
    args.insert(args.begin(), "vexlume-replay");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    char* outBuf = nullptr;
    char* errBuf = nullptr;
    size_t outLen = 0, errLen = 0;
    std::FILE* out = open_memstream(&outBuf, &outLen);
    std::FILE* err = open_memstream(&errBuf, &errLen);
    ToolRun run;
    run.status = RunReplayTool(static_cast<int>(argv.size()), argv.data(), out, err);
    std::fclose(out);
    std::fclose(err);
    run.out.assign(outBuf, outLen);
    run.err.assign(errBuf, errLen);
    std::free(outBuf);
    std::free(errBuf);
    return run;
}

}  // namespace vex::test
