/*
 * Holds the installed editor core in a function-local static, and EditorCore() makes the
 * do-nothing default on first use when none is installed.
 */
#include "GE/QXE_Editor/Executable/Linux/EditorCore.h"

namespace {

std::unique_ptr<IEditorCore>& Installed()
{
    static std::unique_ptr<IEditorCore> core;
    return core;
}

} // namespace

const std::string& IEditorCore::GetCompanyName() const
{
    static const std::string name = "VELT";
    return name;
}

const std::string& IEditorCore::GetProductName() const
{
    static const std::string name = "QX-410TR Rhythm Editor";
    return name;
}

IEditorCore& EditorCore()
{
    if (!Installed())
        Installed() = std::make_unique<IEditorCore>();
    return *Installed();
}

void SetEditorCore(std::unique_ptr<IEditorCore> core)
{
    // Assigning destroys the core held before, so references taken earlier from EditorCore() no
    // longer hold.
    Installed() = std::move(core);
}
