# Which process sent the message being handled, and whether it is still connected: this test and
# a forked second process.
qg_test(message_sender_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_sender_test.cpp LIBS qg_win)
