// The error model shared by every program.
//
// RuntimeCheckError and its kinds stand for the run-time's range, overflow and object checks: the
// application abandons the current event silently (and logs it). Every other exception is a
// reported error: the application shows it in the standard error box and goes on.
#pragma once

#include <stdexcept>
#include <string>

class RuntimeCheckError : public std::runtime_error {
public:
    RuntimeCheckError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
    int Number() const noexcept { return number_; }

private:
    int number_;
};

class RangeError : public RuntimeCheckError {
public:
    explicit RangeError(const std::string& what) : RuntimeCheckError(201, what) {}
};

class OverflowError : public RuntimeCheckError {
public:
    explicit OverflowError(const std::string& what) : RuntimeCheckError(215, what) {}
};

class ObjectCheckError : public RuntimeCheckError {
public:
    explicit ObjectCheckError(const std::string& what) : RuntimeCheckError(210, what) {}
};

// A failed internal assertion; the message carries the module and the source line.
class AssertionFailure : public std::runtime_error {
public:
    AssertionFailure(const std::string& message, const char* module, int line)
        : std::runtime_error(message + " (" + module + ", line " + std::to_string(line) + ")") {}
};

// Text that is not a number where one is required ("\"x\" is an invalid float").
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file from outside that cannot be used: its name, the place and the bad value are in the message.
class FileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system refused a read or a write; the message carries its reason.
class FileIOError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const char* PxbModuleName(const char* path) noexcept;

#define PXB_ASSERT(cond, message)                                                   \
    do {                                                                            \
        if (!(cond)) throw AssertionFailure((message), PxbModuleName(__FILE__), __LINE__); \
    } while (0)
