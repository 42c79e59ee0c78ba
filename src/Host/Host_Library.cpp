// Shared libraries through dlopen and dlsym; foreign calls through a prepared libffi interface.
#include "Host/Host_Library.h"

#include <dlfcn.h>
#include <ffi.h>

// Held on the heap because cif keeps a pointer to arguments after ffi_prep_cif, so the array must
// stay put while the CHostCall lives. isString and resultIsString tell Call where each value and
// the result go.
struct CHostCall::Shape {
    ffi_cif cif{};
    ffi_type *arguments[kMaxArguments] = {};
    bool isString[kMaxArguments] = {};
    int count = 0;
    bool resultIsString = false;
};

HostLibrary *Host_OpenLibrary(const char *path) {
    // Bound now, so a missing symbol shows at load and never in the middle of a call.
    return static_cast<HostLibrary *>(dlopen(path, RTLD_NOW | RTLD_LOCAL));
}

void Host_CloseLibrary(HostLibrary *library) {
    if (library != nullptr)
        dlclose(library);
}

void *Host_FindProcedure(HostLibrary *library, const char *name) {
    if (library == nullptr || name == nullptr)
        return nullptr;
    return dlsym(library, name);
}

CHostCall::CHostCall(std::unique_ptr<Shape> shape) : m_shape(std::move(shape)) {}
CHostCall::~CHostCall() = default;

// String arguments and a string result pass as pointers, all others as doubles. argumentIsString
// must hold count entries and is not read when count is 0.
std::unique_ptr<CHostCall> CHostCall::Prepare(int count, const bool *argumentIsString, bool resultIsString) {
    if (count < 0 || count > kMaxArguments)
        return nullptr;
    auto shape = std::make_unique<Shape>();
    shape->count = count;
    shape->resultIsString = resultIsString;
    for (int i = 0; i < count; ++i) {
        shape->isString[i] = argumentIsString[i];
        shape->arguments[i] = argumentIsString[i] ? &ffi_type_pointer : &ffi_type_double;
    }
    if (ffi_prep_cif(&shape->cif, FFI_DEFAULT_ABI, unsigned(count),
                     resultIsString ? &ffi_type_pointer : &ffi_type_double, shape->arguments) != FFI_OK)
        return nullptr;
    return std::unique_ptr<CHostCall>(new CHostCall(std::move(shape)));
}

void CHostCall::Call(void *procedure, const double *reals, const char *const *strings, double *real,
                     const char **text) const {
    const Shape &shape = *m_shape;
    void *values[kMaxArguments];
    // libffi reads each argument through values[i]. For a string that is the address of the
    // pointer strings[i], not the text; for a real it is the address of reals[i]. Both arrays are
    // indexed by argument position.
    for (int i = 0; i < shape.count; ++i)
        values[i] = shape.isString[i] ? static_cast<void *>(const_cast<const char **>(&strings[i]))
                                      : static_cast<void *>(const_cast<double *>(&reals[i]));
    // libffi widens small integer results to ffi_arg; a pointer or a double fits as is.
    union {
        ffi_arg word;
        double real;
        const char *text;
    } result{};
    ffi_call(const_cast<ffi_cif *>(&shape.cif), reinterpret_cast<void (*)()>(procedure), &result, values);
    // The result is copied out only when the matching output pointer is non-null.
    if (shape.resultIsString) {
        if (text != nullptr)
            *text = result.text;
    } else if (real != nullptr) {
        *real = result.real;
    }
}
