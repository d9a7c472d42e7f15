#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <iterator>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kx72 {
namespace {

// All on the thread of the event loop; only OnSignal runs in the signal's context, and it
// touches nothing but the pipe.
std::function<void(int)> programHandler;
std::vector<std::pair<std::uint64_t, std::function<void(int)>>> scoped;  // oldest first
std::uint64_t nextScope = 1;

#ifdef Q_OS_UNIX
std::function<void(int)> CurrentHandler() {
    return scoped.empty() ? programHandler : scoped.back().second;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a pipe; the event loop reads the other end.
int signalPipe[2] = {-1, -1};
QPointer<QSocketNotifier> notifier;
bool caught = false;
struct sigaction before[std::size(kSignals)];

void OnSignal(int sig) {
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void HandOn() {
    char sig = 0;
    while (::read(signalPipe[0], &sig, 1) > 0)
        // A copy: the handler may end its own scope.
        if (const std::function<void(int)> handler = CurrentHandler())
            handler(sig);
}

void Catch() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Made again for a new application: the last one took its notifier with it.
    if (!notifier && QCoreApplication::instance()) {
        notifier =
            new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, &HandOn);
    }
    if (caught)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &before[i]);
    caught = true;
}

void ReleaseWhenUnused() {
    if (!caught || programHandler || !scoped.empty())
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &before[i], nullptr);
    caught = false;
}
#else
void Catch() {}
void ReleaseWhenUnused() {}
#endif

}  // namespace

void OnTerminationSignals(std::function<void(int signal)> handler) {
    programHandler = std::move(handler);
    if (programHandler)
        Catch();
    else
        ReleaseWhenUnused();
}

TerminationSignalScope::TerminationSignalScope(std::function<void(int signal)> handler)
    : id_(nextScope++) {
    scoped.emplace_back(id_, std::move(handler));
    Catch();
}

TerminationSignalScope::~TerminationSignalScope() {
    // Scopes mostly end newest first; one that ends out of turn leaves the newer ones in place.
    for (auto it = scoped.begin(); it != scoped.end(); ++it)
        if (it->first == id_) {
            scoped.erase(it);
            break;
        }
    ReleaseWhenUnused();
}

}  // namespace kx72
