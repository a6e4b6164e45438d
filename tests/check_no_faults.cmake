# Fails unless the fault layer is in the tests' trax-faults and nowhere in
# trax, the program that is installed: neither the variable it reads nor
# any of its symbols.
foreach(program ${PROGRAM} ${FAULTY})
  file(STRINGS ${program} hits REGEX "TRAX_FAULTS|hostfaults")
  list(LENGTH hits count)
  if(program STREQUAL PROGRAM AND count GREATER 0)
    list(GET hits 0 first)
    message(FATAL_ERROR "${PROGRAM} holds fault injection: ${first}")
  endif()
  if(program STREQUAL FAULTY AND count EQUAL 0)
    message(FATAL_ERROR "${FAULTY} holds no fault injection: the check sees nothing")
  endif()
endforeach()
