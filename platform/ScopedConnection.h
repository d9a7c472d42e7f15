#pragma once
#include <QObject>

namespace kx72 {

// A connection that ends with its owner: a wait in a coroutine's frame disconnects itself when
// the coroutine goes, also when it goes while still waiting.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(QMetaObject::Connection connection) : connection_(std::move(connection)) {}
    ~ScopedConnection() { QObject::disconnect(connection_); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection connection_;
};

}  // namespace kx72
