# The keychain: the same contract checked on the in-memory keychain and on the session's
# Secret Service (GNOME Keyring under scripts/session).
quillet_add_test(tst_keychain SOURCES tst_keychain.cpp LIBS QuilletPlatform)
# A Secret Service stand-in on a private bus that answers late, with a window that must keep
# drawing meanwhile.
quillet_add_test(tst_slowkeychain SOURCES tst_slowkeychain.cpp DISPLAY
    LIBS QuilletPlatform Qt6::DBus Qt6::Quick Qt6::Qml)
