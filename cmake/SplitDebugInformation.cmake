# The debug information of an executable or module in a file of its own beside it, NAME.debug,
# which debuggers, perf and symbolizers find through the debug link: a cold start reads the 0.8 MB
# the executable needs, not 12 MB, from a disk that reads megabytes ahead around each page touched
# (8 MB on this build machine's). The symbol table stays, for backtraces.
function(split_debug_information target)
  if(CMAKE_OBJCOPY AND CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
              $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()
