#pragma once

#include <cstdlib>
#include <utility>

namespace omek_ui::bridge {

// A single-threaded cell that hands out either one writer or any number of readers at a
// time. Controller methods borrow the application state for one step and release it before
// they write window properties, because a property write can re-enter a handler through a
// binding; a conflicting borrow is a programming error and ends the process at once instead
// of letting two steps corrupt the state.
template <typename T>
class StateCell {
public:
    template <typename... Args>
    explicit StateCell(Args&&... args) : value_(std::forward<Args>(args)...) {}

    StateCell(const StateCell&) = delete;
    StateCell& operator=(const StateCell&) = delete;

    class Ref {
    public:
        explicit Ref(const StateCell& cell) : cell_(&cell) {
            if (cell_->writers_ != 0) conflict();
            ++cell_->readers_;
        }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        ~Ref() { --cell_->readers_; }
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

    private:
        const StateCell* cell_;
    };

    class RefMut {
    public:
        explicit RefMut(StateCell& cell) : cell_(&cell) {
            if (cell_->writers_ != 0 || cell_->readers_ != 0) conflict();
            ++cell_->writers_;
        }
        RefMut(const RefMut&) = delete;
        RefMut& operator=(const RefMut&) = delete;
        ~RefMut() { --cell_->writers_; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

    private:
        StateCell* cell_;
    };

    // Shared read access until the returned guard goes.
    Ref borrow() const { return Ref(*this); }
    // Exclusive write access until the returned guard goes.
    RefMut borrow_mut() { return RefMut(*this); }

private:
    [[noreturn]] static void conflict() { std::abort(); }

    T value_;
    mutable int readers_ = 0;
    int writers_ = 0;
};

}  // namespace omek_ui::bridge
