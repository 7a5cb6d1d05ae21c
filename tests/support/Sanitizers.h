#pragma once
// Whether this test program was built with AddressSanitizer or ThreadSanitizer: under them a
// thread starts many times slower and far more address space is reserved, and a few tests bound
// what they wait for, or whether they can run, accordingly.
namespace wirelisk::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace wirelisk::test
