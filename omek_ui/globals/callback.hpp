#pragma once

#include <functional>
#include <utility>

namespace omek_ui {

// One callback of a window global: at most one handler at a time. Installing a handler
// replaces the one before; invoking without a handler does nothing. The handler runs to
// completion before the invocation returns, so the QML element that invoked it continues
// only afterwards. Handlers must not throw: Qt's event delivery is not exception-safe.
template <typename... Args>
class Callback {
public:
    using Handler = std::function<void(Args...)>;

    // Replaces the handler; an empty function removes it.
    void install(Handler handler) { handler_ = std::move(handler); }

    bool installed() const { return static_cast<bool>(handler_); }

    void operator()(Args... args) const {
        if (!handler_) {
            return;
        }
        // Called through a copy, so a handler may install another one (or itself) while it runs.
        const Handler handler = handler_;
        handler(args...);
    }

private:
    Handler handler_;
};

}  // namespace omek_ui

// Declares a callback `name` of a window global: `on_name(handler)` installs the handler
// from C++, the invokable `name(...)` is what QML calls. The macros leave the class in a
// private section.
#define OMEK_CALLBACK0(name)                                                                  \
public:                                                                                       \
    void on_##name(std::function<void()> handler) { name##_callback_.install(std::move(handler)); } \
    Q_INVOKABLE void name() { name##_callback_(); }                                           \
                                                                                              \
private:                                                                                      \
    ::omek_ui::Callback<> name##_callback_;

#define OMEK_CALLBACK1(name, Type1, arg1)                                                     \
public:                                                                                       \
    void on_##name(std::function<void(Type1)> handler) {                                      \
        name##_callback_.install(std::move(handler));                                         \
    }                                                                                         \
    Q_INVOKABLE void name(Type1 arg1) { name##_callback_(arg1); }                             \
                                                                                              \
private:                                                                                      \
    ::omek_ui::Callback<Type1> name##_callback_;

#define OMEK_CALLBACK2(name, Type1, arg1, Type2, arg2)                                        \
public:                                                                                       \
    void on_##name(std::function<void(Type1, Type2)> handler) {                               \
        name##_callback_.install(std::move(handler));                                         \
    }                                                                                         \
    Q_INVOKABLE void name(Type1 arg1, Type2 arg2) { name##_callback_(arg1, arg2); }           \
                                                                                              \
private:                                                                                      \
    ::omek_ui::Callback<Type1, Type2> name##_callback_;
