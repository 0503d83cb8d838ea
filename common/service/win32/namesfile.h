// The run's names file (host/given.h) over Windows: a temporary file, deleted once its
// last handle is closed, whose handle the programs a run starts inherit, its value
// named by DOSNAMES.
#pragma once

// Hands the names file to the programs started while this lives: an inheritable handle
// of it, named by DOSNAMES in this program's environment (which CreateProcessW passes
// on); nothing when the names cannot be written. Both go when this ends.
class NamesForChild {
public:
    NamesForChild();
    ~NamesForChild();
    NamesForChild(const NamesForChild&) = delete;
    NamesForChild& operator=(const NamesForChild&) = delete;

private:
    void* Handed = nullptr;  // the child's handle, or null
};
