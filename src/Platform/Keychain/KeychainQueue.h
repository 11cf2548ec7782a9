#pragma once

#include <coroutine>
#include <deque>
#include <utility>

// Lets the asynchronous operations on one keychain item run one at a time, in the order they
// were asked for. A store's operations are sequences of keychain calls (an update, then an
// add when there was nothing to update); without turns, a removal could run between the two
// and the item would come back after it.
//
//     auto turn = co_await m_queue.next(); // waits for the operations before it
//     ...                                  // the keychain calls of this operation
//                                          // leaving the scope ends the turn
//
// Main thread only. The queue must outlive every operation waiting in it.
class KeychainQueue {
public:
    // The right to run, held until it is destroyed; then the next waiting operation resumes.
    class Turn {
    public:
        Turn(Turn &&other) noexcept
            : m_queue(std::exchange(other.m_queue, nullptr))
        {}
        Turn &operator=(Turn &&) = delete;
        ~Turn()
        {
            if (m_queue)
                m_queue->pass();
        }

    private:
        friend class KeychainQueue;
        explicit Turn(KeychainQueue *queue)
            : m_queue(queue)
        {}
        KeychainQueue *m_queue;
    };

    // The awaitable of next(). A plain pointer: the coroutine machinery may copy it.
    struct Wait {
        KeychainQueue *queue;

        [[nodiscard]] bool await_ready() const noexcept
        {
            if (queue->m_busy)
                return false;
            queue->m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            queue->m_waiting.push_back(handle);
        }
        [[nodiscard]] Turn await_resume() const noexcept { return Turn(queue); }
    };

    KeychainQueue() = default;
    KeychainQueue(const KeychainQueue &) = delete;
    KeychainQueue &operator=(const KeychainQueue &) = delete;

    // Resumes once every turn taken before has ended.
    [[nodiscard]] Wait next() { return Wait{this}; }

    [[nodiscard]] bool isBusy() const { return m_busy; }

private:
    // The next operation runs at once, inside the end of the one before; it stays busy.
    void pass()
    {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        const auto next = m_waiting.front();
        m_waiting.pop_front();
        next.resume();
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};
