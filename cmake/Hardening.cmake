# Optimised builds are hardened as Debian builds its packages: stack protector, fortified C
# library calls, stack-clash protection, read-only relocations bound at start-up,
# and no compiler version notes (.comment) in what is shipped. KESTREL_HARDEN=OFF leaves them out;
# the sanitizer and fuzzing builds do without (they bring their own run-time checks).
option(KESTREL_HARDEN "Harden optimised builds (stack protector, _FORTIFY_SOURCE, bind-now, ...)" ON)
include(CheckCXXCompilerFlag)

set(kestrel_hardened OFF)
if(KESTREL_HARDEN AND NOT KESTREL_SANITIZE AND NOT KESTREL_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(kestrel_hardened ON)
  # _FORTIFY_SOURCE needs the optimiser, which these build types turn on; a value the compiler
  # may set itself is replaced.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -fstack-protector-strong -fno-ident)
  foreach(flag -fstack-clash-protection)
    string(MAKE_C_IDENTIFIER "kestrel_has${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# kestrel_shipped_binary(target): a program or library that is installed. In a hardened build its
# .comment section (the compiler's version notes, which the C library's start files bring even
# when the suite's own objects carry none) is removed once it is linked.
function(kestrel_shipped_binary target)
  if(kestrel_hardened)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()
