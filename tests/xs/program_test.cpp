int dummy_;
