// Observable state for the model and its views.
//
// The rules, kept in one place: assigning a value equal to the one held stores it and notifies nobody
// (equality is the type's ==, so a NaN never counts as equal); a different value notifies once; an
// in-place change of a list or map notifies once per change; a field's reaction runs after every
// assignment, equal or not, once the value is stored.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fv {

// Ends a subscription when destroyed (or reset). Safe to outlive what it subscribed to.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }

private:
    std::function<void()> cancel_;
};

// A list of change callbacks. Callbacks may subscribe or unsubscribe while a notification runs.
class ChangeSignal {
public:
    ChangeSignal() : state_(std::make_shared<State>()) {}
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    [[nodiscard]] Subscription subscribe(std::function<void()> callback) const {
        const uint64_t id = ++state_->nextId;
        state_->entries.push_back({id, std::make_shared<std::function<void()>>(std::move(callback))});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                std::erase_if(state->entries, [id](const Slot& s) { return s.id == id; });
        });
    }

    void notify() const {
        // Iterate over a snapshot: a callback may change the list.
        const std::vector<Slot> snapshot = state_->entries;
        for (const Slot& slot : snapshot) {
            const bool stillThere = std::any_of(state_->entries.begin(), state_->entries.end(),
                                                [&](const Slot& s) { return s.id == slot.id; });
            if (stillThere) (*slot.callback)();
        }
    }

    size_t subscriberCount() const { return state_->entries.size(); }

private:
    struct Slot {
        uint64_t id;
        std::shared_ptr<std::function<void()>> callback;
    };
    struct State {
        uint64_t nextId = 0;
        std::vector<Slot> entries;
    };
    std::shared_ptr<State> state_;
};

template <class T> class Observed {
public:
    using Reaction = std::function<void(const T& previous)>;

    Observed() = default;
    explicit Observed(T initial) : value_(std::move(initial)) {}
    Observed(T initial, Reaction reaction) : value_(std::move(initial)), reaction_(std::move(reaction)) {}

    const T& get() const { return value_; }
    const T& operator()() const { return value_; }

    void set(T value) {
        const bool changed = !(value_ == value);
        if (reaction_) {
            T previous = std::exchange(value_, std::move(value));
            if (changed) changed_.notify();
            reaction_(previous);
        } else {
            value_ = std::move(value);
            if (changed) changed_.notify();
        }
    }

    Observed& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // One in-place change of a list, map or record: notifies once, whether or not anything really changed.
    template <class Change> void modify(Change&& change) {
        if (reaction_) {
            T previous = value_;
            std::forward<Change>(change)(value_);
            changed_.notify();
            reaction_(previous);
        } else {
            std::forward<Change>(change)(value_);
            changed_.notify();
        }
    }

    void setReaction(Reaction reaction) { reaction_ = std::move(reaction); }

    [[nodiscard]] Subscription subscribe(std::function<void()> callback) const {
        return changed_.subscribe(std::move(callback));
    }

private:
    T value_{};
    Reaction reaction_;
    ChangeSignal changed_;
};

} // namespace fv
