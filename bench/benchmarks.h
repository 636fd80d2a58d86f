// The benchmark groups, registered by main in the order they run.
#pragma once

namespace pixtrel_bench {

// memcpy of the bytes a layer-frame and a row must write.
void register_reference_benchmarks();
// Scenes through the exports and the compositor, presentation, skipped frames.
void register_frame_benchmarks();
// The blend, palette and conversion kernels in scalar, MMX and SSE2 form.
void register_kernel_benchmarks();
// The complete renderer and its reference on the hardware and classic scenes.
void register_complete_benchmarks();
// Native replay of the golden traces.
void register_replay_benchmarks();
// `explain` and `view` on one-minute traces.
void register_view_benchmarks();

} // namespace pixtrel_bench
