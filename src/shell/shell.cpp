// Shell of the application.
