// RUXA_AVX2_CLONE: marks a hot loop to be compiled twice, for AVX2 and for
// the baseline processor, the choice made once at load time. Only the vector
// width differs: no fused multiply-add (-ffp-contract=off), so both clones
// round alike. ThreadSanitizer cannot run the load-time choosers (they run
// before its runtime starts), so its builds get the baseline code alone.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RUXA_NO_CLONES 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define RUXA_NO_CLONES 1
#endif

#if defined(RUXA_NO_CLONES) || !defined(__x86_64__)
#define RUXA_AVX2_CLONE
#else
#define RUXA_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#endif
