// Built with AVX-512 (F, BW, VL, DQ); called only where the processor has it.
#define QUILL_KERNEL_FUNCTION(name) name##Avx512
#include "Treemap/ShadingKernel.inc"
