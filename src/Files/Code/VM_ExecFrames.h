// The interpreter's side of error reports: the frame chain and the variables in scope.
#pragma once

#include "Files/Code/Code_ErrorServices.h"

#include <string>
#include <vector>

// The runner's error services derive from this, so that reports show where bytecode stood.
class CVMErrorServices : public IErrorServices {
public:
    bool CaptureErrors() override;
    int FrameCount() override; // takes a snapshot of the chain that Frame reads
    ErrorFrame Frame(int depth) override;
    int VariableCount(ErrorScope scope) override;
    void DumpVariables(ErrorScope scope, tagIConsole &console) override;

private:
    struct Snapshot {
        std::string name;
        bool hasDebugInfo;
        int line;
        std::string sourceLine;
    };
    std::vector<Snapshot> m_frames; // the texts live here until the next FrameCount
};
