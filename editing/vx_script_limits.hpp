// The limits of one script run: an allocator that caps the interpreter's
// memory and an instruction-count hook that caps its work. Once either limit
// is reached the run is stopping: every further instruction of the script
// raises the limit's message, so a pcall inside the script cannot carry on.
#ifndef JW_EDITING_VX_SCRIPT_LIMITS_HPP
#define JW_EDITING_VX_SCRIPT_LIMITS_HPP

#include <lua.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>

// The processor time of the calling thread: a run is charged for its own
// work, not for the time other processes hold the machine.
struct vx_thread_cpu_clock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<vx_thread_cpu_clock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

struct vx_script_run {
    size_t memory_used = 0;
    size_t memory_limit = 0;
    uint64_t instructions = 0;
    uint64_t instruction_limit = 0;
    uint64_t since_clock = 0; // instructions charged since the clock was read
    // Work that no count sees (a library function scanning a long text,
    // called in a loop) is stopped by the clock: past this time the budget
    // counts as spent.
    std::chrono::milliseconds time_limit{0};
    vx_thread_cpu_clock::time_point deadline = vx_thread_cpu_clock::time_point::max();
    const char *stop_message = nullptr; // set once a limit is reached
    lua_State *main_thread = nullptr;
};

// A fresh interpreter whose memory the run caps; NULL when none can be made.
lua_State *vx_script_state_new(vx_script_run *run);
// Replaces the library functions that could loop inside C without end, or
// read through a whole table or text there, by guarded ones (string methods
// included), and removes the string members no script may reach; call after
// opening the libraries.
void vx_script_guard_library(lua_State *L);
// Charges steps of work done inside C (where the hook does not count) to the
// run's instruction budget; raises the limit's message once the run is
// stopping.
void vx_script_charge(lua_State *L, uint64_t steps);
// Starts counting instructions, and the clock, against the run's limits.
void vx_script_watch_instructions(lua_State *L);
// Lifts both limits so that the bridge's own work after the script (reading
// the result, closing) cannot be refused.
void vx_script_lift_limits(lua_State *L);

#endif
