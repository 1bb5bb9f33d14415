#pragma once
// LiveComponents<T>: the components of one kind a service advances together each frame. A walk
// sees the list as it was when it began: one added during it joins next time, and one removed,
// destroyed or disabled during it is skipped (removal marks, compaction waits for the walk).
#include <algorithm>
#include <cstddef>
#include <vector>

namespace lp {

template <class T>
class LiveComponents {
public:
    void Add(T* component) { list_.push_back(component); }

    void Remove(T* component) {
        const auto it = std::find(list_.begin(), list_.end(), component);
        if (it == list_.end()) return;
        if (walking_ > 0) {
            *it = nullptr;
            dirty_ = true;
        } else {
            list_.erase(it);
        }
    }

    size_t size() const { return static_cast<size_t>(std::count_if(list_.begin(), list_.end(), [](const T* c) { return c; })); }

    // Calls visit(T*) on every enabled, active one, in the order they were added.
    template <class Visit>
    void Walk(Visit&& visit) {
        ++walking_;
        const size_t count = list_.size();  // indexes, not iterators: the list may grow meanwhile
        for (size_t i = 0; i < count; ++i) {
            T* component = list_[i];
            if (component && !component->isDestroying() && component->isActiveAndEnabled()) visit(component);
        }
        if (--walking_ == 0 && dirty_) {
            std::erase(list_, nullptr);
            dirty_ = false;
        }
    }

    // Every member, walk or not (for a service letting go of its components).
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (T* component : list_)
            if (component) visit(component);
    }

private:
    std::vector<T*> list_;  // null: removed during a walk
    int walking_ = 0;
    bool dirty_ = false;
};

}  // namespace lp
