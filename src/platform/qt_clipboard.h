// The system clipboard through Qt's. GUI thread; needs a QGuiApplication.
#pragma once

#include "seams/clipboard.h"

namespace vex {

class QtClipboard final : public Clipboard {
public:
    std::string Text() override;
    void SetText(const std::string& utf8) override;
    std::string SelectionText() override;
    void SetSelectionText(const std::string& utf8) override;
};

}  // namespace vex
