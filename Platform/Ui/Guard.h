#pragma once
// Every signal, timeout and idle of the toolkit enters the program through RunGuarded: no
// exception crosses into the toolkit, nested handlers are counted, and when the outermost
// one returns the post-step hook runs. The depth stays raised while the hook runs, so the
// handlers of an alert it shows never start it again.

#include <functional>
#include <string>

namespace Platform::Ui {

// The step run after the outermost handler returns (the host's post-event step).
void SetPostStepHook(std::function<void()> hook);
// What every handler runs inside when set: it calls the handler it is given once (the host's
// dispatch scope, so what a handler lets go outlives the handler). The post-step hook runs
// outside it.
void SetHandlerScope(std::function<void(const std::function<void()>& handler)> scope);
// Where an exception escaping a handler is reported; by default it goes to stderr.
void SetExceptionReporter(std::function<void(const std::string& what)> reporter);

// How many guarded handlers are running on the main thread now.
int HandlerDepth();

// Runs `handler` as a toolkit callback. False when it threw (the exception was reported).
bool RunGuarded(const std::function<void()>& handler);

// As RunGuarded for handlers with a result: `fallback` when the handler threw.
template <class Result, class Handler>
Result RunGuardedFor(Result fallback, Handler&& handler) {
    Result result = fallback;
    RunGuarded([&] { result = handler(); });
    return result;
}

}  // namespace Platform::Ui
