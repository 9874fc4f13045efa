// Whether this build runs under the address sanitizer, which reserves terabytes of address space:
// a test that lowers the address-space limit cannot do so under it.
#pragma once

namespace kestrel_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace kestrel_test
