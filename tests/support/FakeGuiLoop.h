#pragma once
// A thread that runs posted calls one by one, in order, the way the window
// thread's event loop runs calls posted to it. Free of the toolkit.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class FakeGuiLoop {
public:
    FakeGuiLoop() : thread_([this] { Run(); }) {}
    // Runs what is queued, then ends.
    ~FakeGuiLoop()
    {
        Post({});
        thread_.join();
    }
    FakeGuiLoop(const FakeGuiLoop&) = delete;
    FakeGuiLoop& operator=(const FakeGuiLoop&) = delete;

    void Post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
        posted_.notify_one();
    }

private:
    // An empty call ends the loop.
    void Run()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                posted_.wait(lock, [this] { return !calls_.empty(); });
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            if (!call) return;
            call();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
    std::thread thread_;
};
