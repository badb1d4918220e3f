# cmake -DPROGRAM=BIN -DOUT=NAME.1 -P ManPage.cmake: the program's manual page
# as the program writes it from its option table, and NAME.1.gz beside it as
# Debian keeps manual pages (gzip -9n: no name or time inside, the same bytes
# every build).
execute_process(COMMAND ${PROGRAM} --man-page OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "${PROGRAM} --man-page failed: ${status}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
execute_process(COMMAND gzip -9n -c ${OUT} OUTPUT_FILE ${OUT}.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.gz)
  message(FATAL_ERROR "gzip of ${OUT} failed: ${status}")
endif()
