# The hardening Debian builds its packages with: checked libc calls, stack protection and a
# read-only relocation table. Left out of sanitizer builds, which check the same things better.
if(NOT QB_SANITIZE)
    add_compile_options(-fstack-protector-strong
                        $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
