# The Windows program: the core over src/platform/win, a static 64-bit
# console program that needs only KERNEL32 and msvcrt.  Included by
# CMakeLists.txt when the target is Windows (cmake/mingw-w64.cmake).
file(GLOB TRAX_WIN_SOURCES CONFIGURE_DEPENDS src/platform/win/*.cpp src/platform/common/*.cpp)
list(FILTER TRAX_WIN_SOURCES EXCLUDE REGEX ".*/process\\.cpp$")
set(TRAX_WIN_DEFINITIONS _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX __USE_MINGW_ANSI_STDIO=1)
target_compile_definitions(trax_core PRIVATE __USE_MINGW_ANSI_STDIO=1)

add_library(trax_win STATIC ${TRAX_WIN_SOURCES})
target_include_directories(trax_win PUBLIC src)
target_compile_options(trax_win PRIVATE ${TRAX_WARNINGS})
target_compile_definitions(trax_win PUBLIC ${TRAX_WIN_DEFINITIONS})

add_executable(trax src/platform/win/process.cpp)
target_compile_options(trax PRIVATE ${TRAX_WARNINGS})
target_compile_definitions(trax PRIVATE ${TRAX_VERSION_DEFINITION})
target_link_libraries(trax PRIVATE trax_win trax_core trax_win)
target_link_options(trax PRIVATE -static -municode)
set_target_properties(trax PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The message files lie beside the program: English as TRAX.MSG, German
# as TRAX_DE.MSG (the package lets the user pick).
add_custom_command(TARGET trax POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_SOURCE_DIR}/msg/TRAX.MSG ${CMAKE_BINARY_DIR}/TRAX.MSG
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_SOURCE_DIR}/msg/TRAX_DE.MSG ${CMAKE_BINARY_DIR}/TRAX_DE.MSG)

if(TRAX_TESTS)
  enable_testing()
  add_subdirectory(tests/win)
endif()
