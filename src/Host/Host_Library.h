// Shared libraries opened by path, and calls into their functions through libffi.
#pragma once

#include <memory>

// An open library; closing it once per successful open.
struct HostLibrary;
HostLibrary *Host_OpenLibrary(const char *path); // null when it cannot be opened
void Host_CloseLibrary(HostLibrary *library);
void *Host_FindProcedure(HostLibrary *library, const char *name); // null when not exported

// The shape of one foreign function: each argument a double or a C string, the result a double
// or a C string. Made once when the function is defined; every call reuses it. This platform
// has one calling convention, so the shape carries none.
class CHostCall {
public:
    static constexpr int kMaxArguments = 16;

    // Null when count is outside 0..16 or libffi refuses the shape.
    static std::unique_ptr<CHostCall> Prepare(int count, const bool *argumentIsString, bool resultIsString);
    ~CHostCall();
    CHostCall(const CHostCall &) = delete;
    CHostCall &operator=(const CHostCall &) = delete;

    // Argument i is reals[i] or strings[i], as the shape says. A string result is the pointer
    // the function returned (it may be null); a real result is stored in *real.
    void Call(void *procedure, const double *reals, const char *const *strings, double *real,
              const char **text) const;

private:
    struct Shape;
    explicit CHostCall(std::unique_ptr<Shape> shape);
    std::unique_ptr<Shape> m_shape;
};
