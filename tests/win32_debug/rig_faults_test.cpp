// The rig's faulty host functions and its entry with the direction flag set,
// called through the thunk with no plug-in in between: each breaks exactly
// the rule it is named after, so that what the catalogue provokes is real.
#include <gtest/gtest.h>

#include <string>

#include "foreign_host/foreign_call.h"

namespace {

struct rig_fault {
    uint32_t fault;
    const char* broken; // the start of the one line broken_rules gives; "" for none
};

constexpr rig_fault rig_faults[] = {
    {host_fault_none, ""},
    {host_fault_keeps_arguments, "ESP after the return"},
    {host_fault_changes_ebx, "EBX not kept"},
    {host_fault_changes_esi, "ESI not kept"},
    {host_fault_changes_edi, "EDI not kept"},
    {host_fault_changes_ebp, "EBP not kept"},
    {host_fault_sets_direction_flag, "direction flag left set"},
};

void expect_only(const std::string& rules, const char* broken, const char* function, uint32_t fault) {
    if (*broken == '\0') {
        EXPECT_EQ(rules, "") << function << ", fault " << fault;
        return;
    }
    EXPECT_EQ(rules.rfind(broken, 0), 0u) << function << ", fault " << fault << ":\n" << rules;
    EXPECT_EQ(rules.find('\n'), rules.size() - 1) << function << ", fault " << fault << ": one rule only\n" << rules;
}

TEST(rig_faults, each_faulty_host_function_breaks_exactly_its_rule) {
    for (const rig_fault& f : rig_faults) {
        host_log = {};
        host_answer_window = 0x1234;
        foreign_host_fault = f.fault;
        const foreign_call_frame query = call_foreign(reinterpret_cast<const void*>(foreign_faulty_host_query_address()),
                                                      {0, 0x500, 0, 0}, convention::stdcall_, 0, host_fpu_states[0]);
        EXPECT_EQ(query.eax, 0x1234u) << "the faulty host_query still answers";
        expect_only(broken_rules(query), f.broken, "host_query", f.fault);
        // The interrupt function's bit and IE byte come in CL and DL, which
        // the thunk leaves as they happen to be; only the return is judged.
        const foreign_call_frame irq = call_foreign(reinterpret_cast<const void*>(foreign_faulty_host_irq_address()),
                                                    {0x18}, convention::stdcall_, 0, host_fpu_states[0]);
        expect_only(broken_rules(irq), f.broken, "host_irq", f.fault);
    }
    foreign_host_fault = host_fault_none;
    host_log = {};
}

TEST(rig_faults, the_thunk_enters_with_the_direction_flag_set_when_asked) {
    constexpr uint32_t direction_flag = 1u << 10;
    const foreign_call_frame plain =
        call_foreign(code_address(&eflags_here), {}, convention::cdecl_, 0, host_fpu_states[0]);
    EXPECT_EQ(plain.eax & direction_flag, 0u);
    const foreign_call_frame set = call_foreign(code_address(&eflags_here), {}, convention::cdecl_, 0,
                                                host_fpu_states[0], enter_with_direction_flag);
    EXPECT_EQ(set.eax & direction_flag, direction_flag);
    // Left set by a callee entered so, the flag is no broken rule.
    EXPECT_EQ(broken_rules(set), "");
}

} // namespace
