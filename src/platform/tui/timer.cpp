/*
 * Enters each timer in its application's list while it lives, so the application must outlive all
 * its timers.
 */
#include "platform/tui/timer.hpp"

#include <utility>

#include "platform/tui/application.hpp"

namespace qd::tui {

Timer::Timer(Application& app, std::function<void()> work) : app_(app), work_(std::move(work)) {
  app_.timers_.push_back(this);
}

Timer::~Timer() { std::erase(app_.timers_, this); }

void Timer::start_at(std::uint64_t at_ms) {
  at_ms_ = at_ms;
  running_ = true;
}

}  // namespace qd::tui
