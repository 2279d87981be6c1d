#include "Platform/Ui/Loop.h"

#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Guard.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Platform::Ui {
namespace {

bool sInitialized = false;
bool sWindingDown = false;
unsigned sLoopEnds = 0;

// The nested loops running now, outermost first.
std::vector<GMainLoop*>& RunningLoops() {
    static std::vector<GMainLoop*> loops;
    return loops;
}

// Live source ids, so that removing one that already ended never touches a reused id.
std::set<SourceId>& LiveSources() {
    static std::set<SourceId> sources;
    return sources;
}

struct SSource {
    std::function<bool()> step;
    SourceId id = 0;
};

gboolean DispatchSource(gpointer data) {
    auto* source = static_cast<SSource*>(data);
    const bool again = RunGuardedFor(false, [source] { return source->step(); });
    return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void DestroySource(gpointer data) {
    auto* source = static_cast<SSource*>(data);
    LiveSources().erase(source->id);
    delete source;
}

SourceId Track(SSource* source, guint id) {
    source->id = id;
    LiveSources().insert(id);
    return id;
}

bool IsPlainCLocale(const char* name) {
    return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The language part of a name of the user's list: "ja" of "ja_JP.UTF-8".
std::string LanguageOf(const std::string& name) { return name.substr(0, name.find_first_of("_.@")); }

// The program speaks Japanese or English by the first language of the user's list (LANGUAGE,
// then LC_ALL, LC_MESSAGES, LANG), and the toolkit's own texts (the alerts' OK and Cancel, the
// chooser) must speak the same: the toolkit is handed only the names of that language from the
// list, never a later one it has a translation for ("en:ja" would give English alerts with
// Japanese buttons). Under the plain C locale, which a LANGUAGE-only setting or a locale the
// system has not generated leaves, gettext ignores the list and answers in English; C.UTF-8
// keeps the same conventions and lets the list count.
void FollowTheUsersLanguage() {
    const char* locale = std::setlocale(LC_ALL, "");
    const bool plain = IsPlainCLocale(locale ? std::setlocale(LC_MESSAGES, nullptr) : nullptr);
    const std::string spoken = PrefersJapanese() ? "ja" : "en";
    std::string languages;
    for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
        if (LanguageOf(*name) != spoken) continue;
        if (!languages.empty()) languages += ':';
        languages += *name;
    }
    if (plain && std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::setlocale(LC_ALL, "C");
    g_setenv("LANGUAGE", languages.empty() ? spoken.c_str() : languages.c_str(), TRUE);
}

}  // namespace

bool Initialize(int* argc, char*** argv) {
    if (sInitialized) return true;
    FollowTheUsersLanguage();
    gtk_disable_setlocale();
    // The X11 backend: window positions are stored and restored, which Wayland does not allow.
    gdk_set_allowed_backends("x11");
    sInitialized = gtk_init_check(argc, argv);
    return sInitialized;
}

bool IsInitialized() { return sInitialized; }

void RunMainLoop() { gtk_main(); }

void QuitMainLoop() {
    if (gtk_main_level() > 0) gtk_main_quit();
}

struct CNestedLoop::SImpl {
    GMainLoop* loop = nullptr;
};

CNestedLoop::CNestedLoop() : mImpl(new SImpl) { mImpl->loop = g_main_loop_new(nullptr, FALSE); }

CNestedLoop::~CNestedLoop() {
    if (mImpl->loop) {
        if (g_main_loop_is_running(mImpl->loop)) g_main_loop_quit(mImpl->loop);
        g_main_loop_unref(mImpl->loop);
    }
    delete mImpl;
}

bool CNestedLoop::Run() {
    if (mRunning || sWindingDown) return false;
    mRunning = true;
    // Hold our own reference: the owner may be destroyed by a handler inside the loop.
    GMainLoop* loop = g_main_loop_ref(mImpl->loop);
    RunningLoops().push_back(loop);
    g_main_loop_run(loop);
    auto& running = RunningLoops();
    for (auto it = running.end(); it != running.begin();) {
        if (*--it == loop) {
            running.erase(it);
            break;
        }
    }
    g_main_loop_unref(loop);
    mRunning = false;
    return true;
}

void EndNestedLoops() {
    ++sLoopEnds;
    const std::vector<GMainLoop*>& running = RunningLoops();
    for (auto it = running.rbegin(); it != running.rend(); ++it) g_main_loop_quit(*it);
}

unsigned NestedLoopEnds() { return sLoopEnds; }

void WindDown() {
    sWindingDown = true;
    EndNestedLoops();
}

bool IsWindingDown() { return sWindingDown; }

void CNestedLoop::Quit() {
    if (mImpl->loop) g_main_loop_quit(mImpl->loop);
}

SourceId AddTimeout(unsigned milliseconds, std::function<bool()> tick) {
    auto* source = new SSource{std::move(tick)};
    return Track(source, g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, DispatchSource, source, DestroySource));
}

SourceId AddIdle(std::function<bool()> step) {
    auto* source = new SSource{std::move(step)};
    return Track(source, g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, DispatchSource, source, DestroySource));
}

void RemoveSource(SourceId id) {
    if (id != 0 && LiveSources().count(id) != 0) g_source_remove(id);
}

void ProcessPending(int maxIterations) {
    for (int i = 0; i < maxIterations && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

}  // namespace Platform::Ui
