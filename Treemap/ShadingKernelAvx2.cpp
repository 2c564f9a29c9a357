// Built with AVX2; called only where the processor has it.
#define QUILL_KERNEL_FUNCTION(name) name##Avx2
#include "Treemap/ShadingKernel.inc"
