# Installs the built library into a scratch prefix, then configures, builds and runs the
# consumer project against it. Run by ctest as the test "package_consumer".
set(prefix ${BUILD_DIR}/package-check/prefix)
set(consumer_build ${BUILD_DIR}/package-check/consumer)
file(REMOVE_RECURSE ${prefix})
foreach(step
    "${CMAKE_COMMAND};--install;${BUILD_DIR};--prefix;${prefix}"
    "${CMAKE_COMMAND};-S;${SOURCE_DIR}/cmake/consumer;-B;${consumer_build};-G;Ninja;-DCMAKE_PREFIX_PATH=${prefix}"
    "${CMAKE_COMMAND};--build;${consumer_build}"
    "${consumer_build}/consumer")
  execute_process(COMMAND ${step} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "package check failed at: ${step}\n${out}\n${err}")
  endif()
endforeach()
message(STATUS "consumer output:\n${out}")
