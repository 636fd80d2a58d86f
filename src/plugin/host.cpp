/*
 * Forwards queries, notices and interrupt requests to the host's callbacks; gpu_init must store
 * host_query before the first query or notice.
 */
#include "plugin/host.h"

#include "plugin/memory_map.h"
#include "plugin/state.h"

pixtrel_value host_ask(int32_t code) { return host_query(host_kind_query, code, 0, 0); }

void host_notify(int32_t code, pixtrel_value value) { host_query(host_kind_notice, code, value, 0); }

void host_request_irq(uint8_t bit, uint8_t ie_low) {
    if (host_irq != nullptr) host_irq(bit, ie_low, irq_vector);
}
