// Works through a stream of items on several threads and hands the results back in the order of
// the items, whatever the number of threads. At most a small window of items is in work or
// waiting to be handed back, so memory stays bounded however long the stream is. The source and
// the sink run on the calling thread's behalf (the source under a lock, the sink on the calling
// thread); the work runs on the workers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace plexif
{

template <typename TItem, typename TResult> class COrderedJobs
{
public:
    using FSource = std::function<bool(TItem&)>;        // next item; false at the end
    using FWork = std::function<TResult(const TItem&)>; // any worker thread
    using FSink = std::function<void(TResult&&)>;       // calling thread, in item order
    using FIdle = std::function<void()>;                // calling thread, now and then

    static void Run(unsigned jobs, FSource source, FWork work, FSink sink, FIdle idle = {})
    {
        if (jobs < 1)
            jobs = 1;
        const size_t window = size_t(jobs) * 8;
        std::mutex lock;
        std::condition_variable readyForWork, readyForSink;
        std::map<size_t, TResult> done;
        size_t nextItem = 0, nextSink = 0, running = jobs;
        bool sourceEnded = false;

        auto worker = [&]
        {
            std::unique_lock<std::mutex> guard(lock);
            for (;;)
            {
                readyForWork.wait(guard,
                                  [&] { return sourceEnded || nextItem < nextSink + window; });
                TItem item;
                if (sourceEnded || !source(item))
                {
                    sourceEnded = true;
                    break;
                }
                const size_t index = nextItem++;
                guard.unlock();
                TResult result = work(item);
                guard.lock();
                done.emplace(index, std::move(result));
                if (index == nextSink)
                    readyForSink.notify_one();
            }
            --running;
            readyForWork.notify_all();
            readyForSink.notify_one();
        };
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < jobs; ++i)
            threads.emplace_back(worker);

        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            auto ready = [&]
            { return done.count(nextSink) != 0 || (running == 0 && nextSink == nextItem); };
            if (idle)
            {
                while (!readyForSink.wait_for(guard, std::chrono::milliseconds(100), ready))
                {
                    guard.unlock();
                    idle();
                    guard.lock();
                }
            }
            else
                readyForSink.wait(guard, ready);
            auto found = done.find(nextSink);
            if (found == done.end())
                break;
            TResult result = std::move(found->second);
            done.erase(found);
            ++nextSink;
            readyForWork.notify_all();
            guard.unlock();
            sink(std::move(result));
            guard.lock();
        }
        guard.unlock();
        for (std::thread& t : threads)
            t.join();
    }
};

} // namespace plexif
