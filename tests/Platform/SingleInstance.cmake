# On the session bus of scripts/session, and with a lock folder of the test's own.
quillet_add_test(tst_singleinstance SOURCES tst_singleinstance.cpp LIBS QuilletPlatform Qt6::DBus)
