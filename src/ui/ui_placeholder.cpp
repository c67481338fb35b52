// The screens' library; its first widgets arrive with the control kit.
namespace pos_ui_detail {
int placeholder() { return 0; }
}  // namespace pos_ui_detail
