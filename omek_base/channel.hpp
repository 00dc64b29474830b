#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// An unbounded channel between threads: any number of senders, one receiver. Workers
// report their results through it and the UI thread drains it without ever waiting, so
// neither side can block the other.
namespace omek_base {

namespace detail {

template <typename T>
struct ChannelQueue {
    std::mutex mutex;
    std::deque<T> items;
    bool receiver_alive = true;
};

}  // namespace detail

template <typename T>
class Receiver;

// The sending end. Copies send into the same channel; any thread may use its own copy.
template <typename T>
class Sender {
public:
    // Queues `item` and returns true; returns false, dropping the item, when the receiving
    // end is gone. Never blocks beyond the queue's short lock.
    bool send(T item) const {
        const std::lock_guard lock(queue_->mutex);
        if (!queue_->receiver_alive) return false;
        queue_->items.push_back(std::move(item));
        return true;
    }

private:
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> channel();
    explicit Sender(std::shared_ptr<detail::ChannelQueue<T>> queue) : queue_(std::move(queue)) {}

    std::shared_ptr<detail::ChannelQueue<T>> queue_;
};

// The receiving end; one per channel, so it moves but does not copy. Dropping it makes
// every later send report failure.
template <typename T>
class Receiver {
public:
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            queue_ = std::move(other.queue_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // The oldest waiting item, or none when nothing waits. Never waits itself.
    std::optional<T> try_recv() {
        const std::lock_guard lock(queue_->mutex);
        if (queue_->items.empty()) return std::nullopt;
        std::optional<T> item(std::move(queue_->items.front()));
        queue_->items.pop_front();
        return item;
    }

private:
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> channel();
    explicit Receiver(std::shared_ptr<detail::ChannelQueue<T>> queue) : queue_(std::move(queue)) {}

    void close() {
        if (!queue_) return;
        const std::lock_guard lock(queue_->mutex);
        queue_->receiver_alive = false;
        // Items nobody will take are released now rather than with the last sender.
        queue_->items.clear();
    }

    std::shared_ptr<detail::ChannelQueue<T>> queue_;
};

// A new, empty channel.
template <typename T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto queue = std::make_shared<detail::ChannelQueue<T>>();
    return {Sender<T>(queue), Receiver<T>(queue)};
}

}  // namespace omek_base
