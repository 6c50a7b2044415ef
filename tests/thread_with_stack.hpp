// Runs a job on a thread of its own with a stack of the given size, as the
// application's work queues run theirs.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

namespace test_support
{

inline void run_with_stack(size_t bytes, const std::function<void()> &job)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    auto *copy = new std::function<void()>(job);
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void *arg) -> void * {
                      auto *f = static_cast<std::function<void()> *>(arg);
                      (*f)();
                      delete f;
                      return nullptr;
                  },
                  copy),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace test_support
