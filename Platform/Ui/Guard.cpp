#include "Platform/Ui/Guard.h"

#include <cstdio>
#include <exception>

namespace Platform::Ui {
namespace {

int sDepth = 0;
std::function<void()>& PostStepHook() {
    static std::function<void()> hook;
    return hook;
}
std::function<void(const std::function<void()>&)>& HandlerScope() {
    static std::function<void(const std::function<void()>&)> scope;
    return scope;
}
std::function<void(const std::string&)>& Reporter() {
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

void Report(const std::string& what) {
    try {
        if (Reporter()) {
            Reporter()(what);
            return;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "qx410tr-editor: %s\n", what.c_str());
}

// Runs a callable, turning every exception into a report. True when nothing escaped.
bool Contain(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("unknown exception in a handler");
    }
    return false;
}

}  // namespace

void SetPostStepHook(std::function<void()> hook) { PostStepHook() = std::move(hook); }

void SetHandlerScope(std::function<void(const std::function<void()>&)> scope) { HandlerScope() = std::move(scope); }

void SetExceptionReporter(std::function<void(const std::string&)> reporter) { Reporter() = std::move(reporter); }

int HandlerDepth() { return sDepth; }

bool RunGuarded(const std::function<void()>& handler) {
    ++sDepth;
    bool ok = true;
    if (HandlerScope()) {
        // A copy: the handler may replace or remove the scope.
        const auto scope = HandlerScope();
        ok = Contain([&] { scope(handler); });
    } else {
        ok = Contain(handler);
    }
    if (sDepth == 1 && PostStepHook()) {
        // Still at depth 1: handlers the step dispatches (an alert's) nest under it.
        const auto hook = PostStepHook();
        Contain(hook);
    }
    --sDepth;
    return ok;
}

}  // namespace Platform::Ui
