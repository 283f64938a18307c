# Flags every target of the project shares.
add_library(testbench_common INTERFACE)
target_compile_options(testbench_common INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(testbench_common INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)

if(TESTBENCH_SANITIZE)
  target_compile_options(testbench_common INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(testbench_common INTERFACE -fsanitize=address,undefined)
endif()
