#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (there is no modal loop in this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{
// Lets the message loop run for about `ms` milliseconds: posted calls, timers, repaints.
inline void runMessageLoop (int ms = 50)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Lets the message loop run until `done` holds (at most `timeoutMs`), then a little longer.
template <typename Predicate>
bool runMessageLoopUntil (Predicate&& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    runMessageLoop (20);
    return done();
}
} // namespace testsupport
