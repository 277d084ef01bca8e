/* Includes the one header FOLVEX_LAYER_HEADER names: built against a
 * layer's target, it shows which headers that layer can see. */
#include FOLVEX_LAYER_HEADER
